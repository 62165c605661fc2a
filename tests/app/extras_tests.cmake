# window extras: report and CSV menu items, paste box, window picture, about window.
palux_app_test(extras_screenshot_test extras_screenshot_test.cpp)
palux_app_test(extras_about_test extras_about_test.cpp)
palux_app_test(extras_window_test extras_window_test.cpp extras_fixture.cpp)
