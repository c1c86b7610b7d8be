# Read by ctest after the engine's tests are discovered: the tests named LibreOffice*
# wait for the files LibreOffice makes once a run (the test engine_libreoffice_files).
foreach(test IN LISTS zt_engine_tests_TESTS)
  if(test MATCHES "^LibreOffice")
    set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED libreoffice_files)
  endif()
endforeach()
