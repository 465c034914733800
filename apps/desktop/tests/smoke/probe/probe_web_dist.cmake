# Makes the web build of the "screens" smoke scenario: a copy of the real build (WEB_DIST) in
# OUT whose every page also loads axe-core (AXE) and the screen probe (PROBE), both as files of
# the page's own origin, which the content security policy admits. STAMP is touched at the end.
#
# cmake -DWEB_DIST=<dir> -DAXE=<axe.min.js> -DPROBE=<screen-probe.js> -DOUT=<dir> -DSTAMP=<file>
#       -P probe_web_dist.cmake

foreach(variable WEB_DIST AXE PROBE OUT STAMP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "probe_web_dist.cmake needs -D${variable}=")
  endif()
endforeach()
if(NOT EXISTS ${WEB_DIST}/index.html)
  message(FATAL_ERROR "no web build at ${WEB_DIST}: run npm run build in apps/web")
endif()

file(REMOVE_RECURSE ${OUT})
file(COPY ${WEB_DIST}/ DESTINATION ${OUT})
file(COPY ${AXE} ${PROBE} DESTINATION ${OUT}/smoke-probe)
get_filename_component(axe_name ${AXE} NAME)
get_filename_component(probe_name ${PROBE} NAME)
set(tags "<script defer src=\"/smoke-probe/${axe_name}\"></script>")
string(APPEND tags "<script defer src=\"/smoke-probe/${probe_name}\"></script>")

file(GLOB_RECURSE pages ${OUT}/*.html)
foreach(page ${pages})
  file(READ ${page} html)
  string(FIND "${html}" "</head>" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${page} has no </head>")
  endif()
  string(REPLACE "</head>" "${tags}</head>" html "${html}")
  file(WRITE ${page} "${html}")
endforeach()
file(TOUCH ${STAMP})
