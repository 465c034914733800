"""What the HTTP benches share: teskar-api on a fresh data directory, on SQLite (the
desktop program's own file) or on PostgreSQL (a throwaway server the bench starts), the
database under it for loading data sets, and the client side (requests, wrk).

On PostgreSQL the service is bin/http_site_server (bench/http/site_server.cpp): the same
entry point as teskar-api with the database URL the desktop program fixes replaced.
The server is PostgreSQL 15 from the Debian package, made by initdb in a temporary
folder (run as the `postgres` user when we are root), listening on 127.0.0.1 and a socket
in that folder, with the package's defaults otherwise (fsync and synchronous_commit on,
shared_buffers 128 MB, max_connections 100: the service's pool is at most 30).
"""
import argparse
import http.client
import json
import os
import re
import secrets
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
from collections import namedtuple

PASSWORD = "bench-night-shift-password"
PG_BIN = "/usr/lib/postgresql/15/bin"
BACKENDS = ("sqlite", "postgresql")
NAMES = {"sqlite": "SQLite", "postgresql": "PostgreSQL"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(port, method, path, body=None, token=None, timeout=120):
    """(status, bytes) of one request on a connection of its own."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    connection.request(method, path, body=json.dumps(body) if body is not None else None,
                       headers=headers)
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


Load = namedtuple("Load", "rate p50 p99 requests")


def wrk(port, path, token=None, connections=16, duration="5s", threads=2):
    """Requests per second, p50 and p99 in ms of wrk on `path`; stops on any non-200."""
    command = ["wrk", "--latency", "-t", str(threads), "-c", str(connections), "-d", duration]
    if token:
        command += ["-H", f"Authorization: Bearer {token}"]
    output = subprocess.run(command + [f"http://127.0.0.1:{port}{path}"], check=True,
                            capture_output=True, text=True).stdout
    if "Non-2xx" in output:
        sys.exit(f"wrk saw answers other than 200 on {path}:\n{output}")

    def latency(percent):
        value, unit = re.search(rf"\b{percent}%\s+([\d.]+)(us|ms|s)\b", output).groups()
        return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", output).group(1))
    requests = int(re.search(r"(\d+) requests in", output).group(1))
    return Load(rate, latency(50), latency(99), requests)


def cpu_seconds(pid, reaped=False):
    """Time on a CPU of a process's threads (nanoseconds from the scheduler, so a short
    run still counts), plus that of its ended children when `reaped` (clock ticks)."""
    total = 0.0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0]) / 1e9
        except OSError:  # a thread that ended meanwhile
            pass
    if reaped:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        total += (int(fields[13]) + int(fields[14])) / os.sysconf("SC_CLK_TCK")
    return total


def backends_from_arguments(description):
    """The backends named by --database (both unless told), and the bin directory."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("bin_dir", nargs="?", default="build/release/bin",
                        help="holds teskar-api and http_site_server (default build/release/bin)")
    parser.add_argument("--database", choices=BACKENDS + ("both",), default="both")
    arguments = parser.parse_args()
    chosen = BACKENDS if arguments.database == "both" else (arguments.database,)
    return arguments.bin_dir, chosen


def as_pg_owner(command, **options):
    if os.getuid() == 0:
        command = ["runuser", "-u", "postgres", "--"] + command
    return subprocess.run(command, check=True, **options)


class PostgresServer:
    """A throwaway PostgreSQL server in a temporary folder; one database per service."""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="teskar-bench-pg.")
        if os.getuid() == 0:
            subprocess.run(["chown", "postgres:", self.folder], check=True)
        self.password = secrets.token_hex(16)
        self.port = free_port()
        password_file = os.path.join(self.folder, "pwfile")
        as_pg_owner(["bash", "-c", f"umask 077; echo {self.password} > {password_file}"])
        as_pg_owner([f"{PG_BIN}/initdb", "-D", f"{self.folder}/data", "-U", "teskar",
                     f"--pwfile={password_file}", "--auth-host=scram-sha-256",
                     "--auth-local=trust", "-E", "UTF8", "--locale=C.UTF-8"],
                    stdout=subprocess.DEVNULL)
        as_pg_owner([f"{PG_BIN}/pg_ctl", "-D", f"{self.folder}/data", "-l",
                     f"{self.folder}/server.log", "-w", "-t", "60", "-o",
                     f"-p {self.port} -k {self.folder} -c listen_addresses=127.0.0.1", "start"],
                    stdout=subprocess.DEVNULL)
        self.databases = 0
        return self

    def __exit__(self, *unused):
        as_pg_owner([f"{PG_BIN}/pg_ctl", "-D", f"{self.folder}/data", "-m", "immediate", "-w",
                     "stop"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", self.folder], check=True)

    def cpu_seconds(self):
        """The server's CPU so far: the postmaster with its ended children, and the live
        ones (a connection's server process)."""
        with open(f"{self.folder}/data/postmaster.pid") as pid_file:
            postmaster = int(pid_file.readline())
        total = cpu_seconds(postmaster, reaped=True)
        children = subprocess.run(["pgrep", "-P", str(postmaster)], capture_output=True,
                                  text=True).stdout.split()
        for child in children:
            try:
                total += cpu_seconds(int(child))
            except OSError:  # ended meanwhile: counted as reaped next time
                pass
        return total

    def new_database(self):
        self.databases += 1
        name = f"teskar_bench_{self.databases}"
        subprocess.run([f"{PG_BIN}/createdb", "-h", self.folder, "-p", str(self.port), "-U",
                        "teskar", name], check=True)
        return PostgresDatabase(self, name)


def statements_of(service, path, token):
    """The statements the PostgreSQL server ran for one GET of `path` on `service`, each
    with its parameters written in as the server's log quotes them."""
    server, database = service.postgres, service.database
    log = os.path.join(server.folder, "server.log")
    database.psql("ALTER SYSTEM SET log_statement = 'all'")
    database.psql("SELECT pg_reload_conf()")
    time.sleep(0.5)  # the reload reaches the service's connections at their next statement
    start = os.path.getsize(log)
    status, _ = request(service.port, "GET", path, token=token)
    database.psql("ALTER SYSTEM RESET log_statement")
    database.psql("SELECT pg_reload_conf()")
    if status != 200:
        sys.exit(f"GET {path} on {service.name}: {status}")
    with open(log) as lines:
        lines.seek(start)
        text = lines.read()
    statements = []
    for line in text.splitlines():
        ran = re.search(r"LOG:  (?:execute [^:]+|statement): (.*)$", line)
        given = re.search(r"DETAIL:  parameters: (.*)$", line)
        if ran and "pg_reload_conf" not in ran.group(1) and "log_statement" not in ran.group(1):
            statements.append(ran.group(1))
        elif given and statements:
            values = dict(re.findall(r"\$(\d+) = ('(?:[^']|'')*'|NULL)", given.group(1)))
            statements[-1] = re.sub(r"\$(\d+)\b", lambda m: values[m.group(1)], statements[-1])
    return statements


def pgbench_rate(service, statements, clients=16, seconds=5, pipelined=()):
    """Rounds per second of `statements`, one round after the other on each of `clients`
    prepared-statement connections of pgbench: what the server alone does with them. The
    statements at the places in `pipelined` are sent together, in one round trip (a
    pipeline), as the service sends them."""
    if any(re.search(r"(?<!:):[A-Za-z0-9_]", sql) for sql in statements):
        sys.exit("pgbench would read a ':name' in these statements as its own variable")
    server, database = service.postgres, service.database
    script = os.path.join(server.folder, "round.sql")
    lines = []
    for place, sql in enumerate(statements):
        if place in pipelined and place - 1 not in pipelined:
            lines.append("\\startpipeline")
        lines.append(sql + ";")
        if place in pipelined and place + 1 not in pipelined:
            lines.append("\\endpipeline")
    with open(script, "w") as out:
        out.write("".join(line + "\n" for line in lines))
    if os.getuid() == 0:
        subprocess.run(["chown", "postgres:", script], check=True)
    output = as_pg_owner(["pgbench", "-n", "-M", "prepared", "-c", str(clients), "-j", "2",
                          "-T", str(seconds), "-f", script, "-h", server.folder, "-p",
                          str(server.port), "-U", "teskar", database.database],
                         capture_output=True, text=True).stdout
    return float(re.search(r"tps = ([\d.]+)", output).group(1))


def _case_fold(text):
    """The service's teskar_case_fold: each letter as the lower case of its upper case
    (simple mappings only). Python's Unicode tables may differ from the C library's on a
    few recent letters: data sets loaded here keep to older ones."""
    if text is None:
        return None

    def letter(c):
        upper = c.upper()
        upper = upper if len(upper) == 1 else c
        lower = upper.lower()
        return lower if len(lower) == 1 else upper

    return "".join(letter(c) for c in str(text))


class SqliteDatabase:
    """The service's own SQLite file, for loading data sets."""

    name = "SQLite"

    def __init__(self, path):
        self.path = path

    def _connect(self):
        """A connection that may write the tables the service's unique name indexes fold."""
        db = sqlite3.connect(self.path, timeout=30)
        db.create_function("teskar_case_fold", 1, _case_fold, deterministic=True)
        return db

    def columns(self, table):
        """(name, declared type, filled only by the row: NOT NULL, no default, not a key)."""
        with self._connect() as db:
            return [(name, declared, bool(not_null and default is None and not primary))
                    for _, name, declared, not_null, default, primary
                    in db.execute(f"PRAGMA table_info({table})")]

    def select(self, table, **equal):
        with self._connect() as db:
            db.row_factory = sqlite3.Row
            where = " AND ".join(f"{column} = ?" for column in equal)
            return [dict(row) for row in db.execute(
                f"SELECT * FROM {table}" + (f" WHERE {where}" if where else ""),
                tuple(equal.values()))]

    def execute(self, sql):
        with self._connect() as db:
            db.execute(sql)

    def insert(self, table, rows):
        """Rows (dicts with the same keys) in one transaction."""
        columns = list(rows[0])
        with self._connect() as db:
            db.executemany(f"INSERT INTO {table} ({', '.join(columns)}) VALUES "
                           f"({', '.join('?' for _ in columns)})",
                           [tuple(row[c] for c in columns) for row in rows])

    def count(self, table, where=None):
        with self._connect() as db:
            return db.execute(f"SELECT count(*) FROM {table}" +
                              (f" WHERE {where}" if where else "")).fetchone()[0]


# COPY's text format: backslash escapes for these, \N for NULL.
_COPY_ESCAPES = {"\\": "\\\\", "\t": "\\t", "\n": "\\n", "\r": "\\r", "\b": "\\b", "\f": "\\f",
                 "\v": "\\v"}
_COPY_UNESCAPES = {escaped[1]: plain for plain, escaped in _COPY_ESCAPES.items()}


def _copy_field(value):
    if value is None:
        return "\\N"
    if isinstance(value, bool):
        return "true" if value else "false"
    return "".join(_COPY_ESCAPES.get(c, c) for c in str(value))


def _copy_value(field):
    if field == "\\N":
        return None
    return re.sub(r"\\(.)", lambda m: _COPY_UNESCAPES.get(m.group(1), m.group(1)), field)


class PostgresDatabase:
    """One database on a PostgresServer, reached with psql; values read back as text."""

    name = "PostgreSQL"

    def __init__(self, server, database):
        self.server, self.database = server, database
        self.url = (f"postgresql://teskar:{server.password}@127.0.0.1:{server.port}/{database}")

    def psql(self, sql, stdin=None):
        return subprocess.run(["psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h",
                               self.server.folder, "-p", str(self.server.port), "-U", "teskar",
                               "-d", self.database, "-c", sql], input=stdin, check=True,
                              capture_output=True, text=True).stdout

    def columns(self, table):
        output = self.psql(
            "COPY (SELECT c.column_name, c.data_type, c.is_nullable = 'NO' AND "
            "c.column_default IS NULL AND k.column_name IS NULL FROM "
            "information_schema.columns c LEFT JOIN (SELECT u.column_name FROM "
            "information_schema.table_constraints t JOIN information_schema.key_column_usage u "
            "USING (constraint_schema, constraint_name) WHERE t.constraint_type = 'PRIMARY KEY' "
            f"AND t.table_name = '{table}') k USING (column_name) WHERE c.table_schema = "
            f"current_schema() AND c.table_name = '{table}' ORDER BY c.ordinal_position) "
            "TO STDOUT")
        return [(name, declared, filled == "t")
                for name, declared, filled in (line.split("\t") for line in output.splitlines())]

    def select(self, table, **equal):
        names = [name for name, _, _ in self.columns(table)]
        where = " AND ".join(f"{column} = '{str(value).replace(chr(39), chr(39) * 2)}'"
                             for column, value in equal.items())
        output = self.psql(f"COPY (SELECT {', '.join(names)} FROM {table}" +
                           (f" WHERE {where}" if where else "") + ") TO STDOUT")
        return [dict(zip(names, map(_copy_value, line.split("\t"))))
                for line in output.split("\n") if line]

    def execute(self, sql):
        self.psql(sql)

    def insert(self, table, rows):
        columns = list(rows[0])
        text = "".join("\t".join(_copy_field(row[c]) for c in columns) + "\n" for row in rows)
        self.psql(f"COPY {table} ({', '.join(columns)}) FROM STDIN", stdin=text)

    def count(self, table, where=None):
        return int(self.psql(f"SELECT count(*) FROM {table}" + (f" WHERE {where}" if where else "")))


class Service:
    """teskar-api on a fresh data directory and on the backend's database: `with` starts
    it (again, on the same data, when it was stopped) and stops it. `wrapper` runs it
    under another program that keeps its process (valgrind)."""

    def __init__(self, bin_dir, environment=None, backend="sqlite", postgres=None, wrapper=()):
        self.wrapper = list(wrapper)
        self.backend = backend
        self.name = NAMES[backend]
        self.environment = environment or {}
        self.port = free_port()
        self._folder = tempfile.TemporaryDirectory(prefix="teskar-bench.")
        if backend == "sqlite":
            self.binary = os.path.join(bin_dir, "teskar-api")
            self.database = SqliteDatabase(os.path.join(self._folder.name, "teskar_platform.db"))
        else:
            self.binary = os.path.join(bin_dir, "http_site_server")
            self.postgres = postgres
            self.database = postgres.new_database()
            self.environment = {"TESKAR_BENCH_DATABASE_URL": self.database.url, **self.environment}
        self.process = None

    def __enter__(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin"), "HOME": os.environ.get("HOME", "/tmp"),
               "TESKAR_DESKTOP_DATA_DIR": self._folder.name,
               "TESKAR_DESKTOP_API_PORT": str(self.port), "TESKAR_SEED_PASSWORD": PASSWORD,
               "TESKAR_SIMULATE_PUSH": "1", **self.environment}
        self.process = subprocess.Popen(self.wrapper + [self.binary], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + (600 if self.wrapper else 60)
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                sys.exit(f"{self.binary} exited with {self.process.returncode}")
            try:
                if request(self.port, "GET", "/health")[0] == 200:
                    return self
            except OSError:
                pass
            time.sleep(0.05)
        sys.exit(f"{self.binary} did not answer /health")

    def __exit__(self, *unused):
        self.process.terminate()
        self.process.wait()

    def cpu_seconds(self):
        """CPU so far of the service and, on PostgreSQL, of the database server."""
        own = cpu_seconds(self.process.pid)
        return own + (self.postgres.cpu_seconds() if self.backend == "postgresql" else 0)

    def cpu_per_request_us(self, run, requests=None):
        """(run's result, CPU µs per request of service and database server meanwhile);
        the count is `requests` or the result's own (a wrk Load)."""
        before = self.cpu_seconds()
        result = run()
        spent = self.cpu_seconds() - before
        return result, spent * 1e6 / (requests or result.requests)

    def sign_in(self, username="admin"):
        status, body = request(self.port, "POST", "/api/v1/auth/login",
                               {"username": username, "password": PASSWORD})
        if status != 200:
            sys.exit(f"sign-in of {username} failed on {self.name}: {status} {body!r}")
        return json.loads(body)["access_token"]

    def call(self, method, path, token, body=None, expected=200):
        status, data = request(self.port, method, "/api/v1" + path, body, token)
        if status != expected:
            sys.exit(f"{method} {path} on {self.name}: {status} {data!r}")
        return json.loads(data) if data and data[:1] in (b"{", b"[") else data


class Services:
    """A Service per chosen backend (and the PostgreSQL server they need), all running
    together so each figure is measured on both databases back to back."""

    def __init__(self, bin_dir, backends, environment=None):
        self.bin_dir, self.backends, self.environment = bin_dir, backends, environment
        self.postgres = None

    def __enter__(self):
        if "postgresql" in self.backends:
            self.postgres = PostgresServer().__enter__()
        self.all = [Service(self.bin_dir, self.environment, backend, self.postgres)
                    for backend in self.backends]
        return self

    def __exit__(self, *details):
        for service in self.all:
            if service.process and service.process.poll() is None:
                service.__exit__()
        if self.postgres:
            self.postgres.__exit__(*details)

    def __iter__(self):
        return iter(self.all)

    def start(self):
        for service in self.all:
            service.__enter__()

    def stop(self):
        for service in self.all:
            service.__exit__()


def check_counts(services, expected):
    """Every backend holds `expected` {(table, where): count}; prints them."""
    for service in services:
        found = {key: service.database.count(*key) for key in expected}
        print(f"{service.name:10s} data set: " +
              ", ".join(f"{table}{f' [{where}]' if where else ''} {count}"
                        for (table, where), count in found.items()))
        if found != expected:
            sys.exit(f"{service.name} holds {found}, expected {expected}")


class Figures:
    """Each figure per backend, with its ratio to the same backend's /health and the
    PostgreSQL/SQLite cost, printed as one table."""

    def __init__(self, backends):
        self.backends = backends
        self.rows = []
        self.health = {}

    def baseline(self, backend, rate=None, latency=None, cpu=None):
        """The backend's /health: its rate (for req/s figures), time (ms figures) or CPU
        per request (cpu figures)."""
        self.health[backend] = {"rate": rate, "ms": latency, "cpu": cpu}

    def ratio(self, backend, value, kind):
        base = self.health.get(backend, {}).get(kind)
        return value / base if base and value is not None else None

    def add(self, label, values, kind, target=None, meets=None):
        """`values` {backend: figure}; kind "rate" (req/s, more is better), "ms" (time,
        less is better), "cpu" (µs of CPU per request, service and database server) or
        "count" (anything else: no /health ratio); `target` a text, `meets(value, ratio
        to /health)` its check."""
        self.rows.append((label, values, kind, target, meets))

    def print(self):
        both = len(self.backends) == 2
        header = f"{'figure':44s}" + "".join(f" {NAMES[b]:>10s} {'/health':>8s}"
                                             for b in self.backends)
        print("\n" + header + (f" {'PG/SQLite':>9s}" if both else "") + "  target")
        for label, values, kind, target, meets in self.rows:
            line, verdicts = f"{label:44s}", []
            for backend in self.backends:
                value, ratio = values[backend], self.ratio(backend, values[backend], kind)
                shown = f"{value:10.2f}" if kind == "ms" else f"{value:10.0f}"
                scaled = "" if ratio is None else (f"{ratio:.3f}" if kind == "rate"
                                                  else f"{ratio:.1f}x")
                line += f" {shown} {scaled:>8s}"
                if meets:
                    verdicts.append("ok" if meets(value, ratio) else "MISSED")
            if both and kind == "count":
                line += f" {'(' + format(values['postgresql'] / values['sqlite'], '.2f') + ')':>9s}"
            elif both:
                sqlite, postgres = values["sqlite"], values["postgresql"]
                cost = sqlite / postgres if kind == "rate" else postgres / sqlite
                line += f" {cost:8.2f}{'!' if cost > 1.5 else ' '}"
            if target:
                line += f"  {target}" + (f": {'/'.join(verdicts)}" if verdicts else "")
            print(line)
        print("/health columns: a req/s figure's share of the same service's /health rate, an "
              "ms or CPU figure's multiple of its /health time or CPU.\nCPU: µs per request "
              "of the service and, on PostgreSQL, the database server, while it was measured.")
        if both:
            print("PG/SQLite: PostgreSQL's time or CPU per request over SQLite's ('!' over 1.5); "
                  "in brackets PostgreSQL's figure over SQLite's.")
