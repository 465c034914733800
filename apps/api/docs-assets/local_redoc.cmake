# Writes ReDoc's bundle with the one outside address it loads (its logo) turned into
# the service's own: the documentation pages make no request beyond the service.
# cmake -DBUNDLE=<redoc.standalone.js> -DOUTPUT=<file> -P local_redoc.cmake
set(outside "https://cdn.redoc.ly/redoc/logo-mini.svg")
set(local "/redoc/logo-mini.svg")
file(READ "${BUNDLE}" script)
string(FIND "${script}" "${outside}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${BUNDLE} no longer loads ${outside}: check what it loads instead")
endif()
string(REPLACE "${outside}" "${local}" script "${script}")
string(FIND "${script}" "https://cdn." other)
if(NOT other EQUAL -1)
  message(FATAL_ERROR "${BUNDLE} loads more from outside: serve that too")
endif()
file(WRITE "${OUTPUT}" "${script}")
