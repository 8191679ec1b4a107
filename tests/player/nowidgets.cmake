# Fails when one of BINARIES names Qt Widgets among the libraries it needs:
# the player link and its tests run on Qt Core and D-Bus alone.
foreach(_bin IN LISTS BINARIES)
  execute_process(COMMAND readelf -d ${_bin} OUTPUT_VARIABLE _dyn RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${_bin}")
  endif()
  if(_dyn MATCHES "libQt6Widgets")
    message(FATAL_ERROR "${_bin} links Qt Widgets; the player link must not")
  endif()
endforeach()
