# Checks of the product as a user runs it (the README's commands).
add_test(NAME RunCommand.DemoWithoutDisplayStartsPatrolsAndStopsOnCtrlC
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/product/run_command_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(RunCommand.DemoWithoutDisplayStartsPatrolsAndStopsOnCtrlC PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE LABELS process)

# With a display the run command starts the Windows program under Wine (not in the sanitizer
# build: the Windows program is the same there).
if(NOT PIO_SANITIZE)
  add_test(NAME RunCommand.WithDisplayRunsPioExeUnderWineAndClosesOnCtrlC
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/product/run_command_wine_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(RunCommand.WithDisplayRunsPioExeUnderWineAndClosesOnCtrlC PROPERTIES
                       TIMEOUT 600 RUN_SERIAL TRUE SKIP_REGULAR_EXPRESSION "SKIP:" LABELS wine)
endif()

# The release package's names read back by a reader that honours the UTF-8 name flag.
if(TARGET profile-text)
  add_test(NAME ReleaseZip.NamesReadBackAsStagedWithTheUtf8Flag
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/product/release_zip_test.sh $<TARGET_FILE:profile-text>)
  set_tests_properties(ReleaseZip.NamesReadBackAsStagedWithTheUtf8Flag PROPERTIES TIMEOUT 120 LABELS process)
endif()

# The server install and the Debian package (the native build only: the package ships it).
if(NOT PIO_SANITIZE AND TARGET pio)
  add_test(NAME Install.PrefixUnitManualPageAndDebianPackage
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/product/install_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(Install.PrefixUnitManualPageAndDebianPackage PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
endif()
