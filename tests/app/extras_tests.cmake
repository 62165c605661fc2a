# window extras: report and CSV menu items, paste box, window picture, about window.
palux_app_test(extras_screenshot_test extras_screenshot_test.cpp)
palux_app_test(extras_about_test extras_about_test.cpp)
palux_app_test(extras_window_test extras_window_test.cpp extras_fixture.cpp)
# The window's report is compared with palux-decode's, on a fixture and on the sample log.
target_compile_definitions(extras_window_test PRIVATE
  PALUX_DECODE_EXE="$<TARGET_FILE:palux-decode>"
  PALUX_SAMPLE_LOG="${PROJECT_SOURCE_DIR}/samples/palux-sample.kss")
add_dependencies(extras_window_test palux-decode)
