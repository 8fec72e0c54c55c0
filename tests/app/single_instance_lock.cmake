# Read by ctest in the folders of the test programs that start the program or the whole
# application (the real vux of test_app, the application tests of test_ui). Each brings up a
# whole program, and the end-to-end ones a server too; they run one at a time so that they
# never compete for the machine with each other, least of all under the sanitizers.
foreach(test IN LISTS test_app_TESTS)
  set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK vux_instance)
endforeach()
foreach(test IN LISTS test_ui_TESTS)
  if(test MATCHES "^Application")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK vux_instance)
  endif()
endforeach()
