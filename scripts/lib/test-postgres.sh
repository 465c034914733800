# Throwaway PostgreSQL 15 server for the tests: sourced by scripts/test.
# start_test_postgres sets TESKAR_TEST_POSTGRES_URL; stop_test_postgres ends it.

pg_bin=/usr/lib/postgresql/15/bin

# Runs a command as the server's owner: initdb refuses to run as root.
as_pg_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start_test_postgres() {
  pg_dir=$(mktemp -d /tmp/teskar-pg.XXXXXX)
  [[ $(id -u) -eq 0 ]] && chown postgres: "$pg_dir"
  local password port
  password=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
  port=$(free_port)
  as_pg_owner bash -c "umask 077; echo '$password' > '$pg_dir/pwfile'"
  as_pg_owner "$pg_bin/initdb" -D "$pg_dir/data" -U teskar --pwfile="$pg_dir/pwfile" \
    --auth-host=scram-sha-256 --auth-local=trust -E UTF8 --locale=C.UTF-8 >"$pg_dir/initdb.log" 2>&1 \
    || { cat "$pg_dir/initdb.log"; return 1; }
  as_pg_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 30 \
    -o "-p $port -k $pg_dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" \
    start >/dev/null || { cat "$pg_dir/server.log"; return 1; }
  as_pg_owner "$pg_bin/createdb" -h "$pg_dir" -p "$port" -U teskar teskar_test
  export TESKAR_TEST_POSTGRES_URL="postgresql://teskar:${password}@127.0.0.1:${port}/teskar_test"
  echo "test PostgreSQL on 127.0.0.1:$port"
}

stop_test_postgres() {
  [[ -n "${pg_dir:-}" && -d "$pg_dir/data" ]] || return 0
  as_pg_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$pg_dir"
}
