# What ships: a check of the files packed into the embedded store, and the
# Debian package (`make package`, or the `package` target of this build).

# The store of this build holds every file the client and the window ask for
# outside "/assets/".
add_executable(embedded_store_tests tests/embedded_store_test.cpp)
target_compile_options(embedded_store_tests PRIVATE ${QM_WARNINGS})
target_link_libraries(embedded_store_tests PRIVATE embedded_assets quillmere_core GTest::gtest_main)
gtest_discover_tests(embedded_store_tests)

if(QUILLMERE_GUI)
  # The program and its desktop module stay together in /usr/lib/quillmere:
  # the program loads the module from the directory of /proc/self/exe, which
  # the kernel reports with links resolved, so starting it through the
  # /usr/bin link finds the module beside the real file.
  install(TARGETS quillmere RUNTIME DESTINATION lib/quillmere)
  install(TARGETS quillmere_desktop LIBRARY DESTINATION lib/quillmere)
  set(QM_PACKAGE_STAGE ${CMAKE_CURRENT_BINARY_DIR}/package-stage)
  file(MAKE_DIRECTORY ${QM_PACKAGE_STAGE})
  file(CREATE_LINK ../lib/quillmere/quillmere ${QM_PACKAGE_STAGE}/quillmere SYMBOLIC)
  install(FILES ${QM_PACKAGE_STAGE}/quillmere DESTINATION bin)

  # Desktop entry and the icon in the sizes of the hicolor theme; the icon
  # name is the application identifier.
  set(QM_APP_ID io.quillmere.desktop)
  install(FILES resources/linux/${QM_APP_ID}.desktop DESTINATION share/applications)
  foreach(pair "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256" "icon.png;512x512")
    list(GET pair 0 source)
    list(GET pair 1 size)
    install(FILES resources/icons/${source} DESTINATION share/icons/hicolor/${size}/apps RENAME ${QM_APP_ID}.png)
  endforeach()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quillmere)
  set(CPACK_PACKAGE_VENDOR quillmere)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillmere desktop: customer messaging, CRM and campaigns")
  set(CPACK_PACKAGE_DESCRIPTION "The Quillmere web client in its own window, with a tray icon, single instance, start at log-in and an offline copy of the client built in.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "quillmere <desktop@quillmere.io>")
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  # Dependencies come from the shared libraries both files use (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  include(CPack)

  # Builds the package from this build into a temporary directory, unpacks it
  # and starts the program from there.
  add_test(NAME Package.UnpacksAndRuns
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(Package.UnpacksAndRuns PROPERTIES RESOURCE_LOCK wake_port TIMEOUT 300)
endif()
