# Checks of the product as a user runs it (the README's commands).
add_test(NAME RunCommand.DemoWithoutDisplayStartsPatrolsAndStopsOnCtrlC
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/product/run_command_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(RunCommand.DemoWithoutDisplayStartsPatrolsAndStopsOnCtrlC PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
