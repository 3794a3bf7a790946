# Read by CTest after the scene tests are discovered: the gamepad driver's
# tests put library copies beside the test programs, in a folder every test
# program shares, so they run one at a time.
foreach(name IN LISTS test_ide_scenes_TESTS)
  if(name MATCHES "^GamepadDriver\\.")
    set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK program_driver_library)
  endif()
endforeach()
