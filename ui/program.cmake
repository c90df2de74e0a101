# The Windows programs: the release program (FLASHTOOL_TARGET=windows) and the same program on the
# simulated interfaces (windows-sim), whose build also carries the Wine tests.
if(NOT FLASHTOOL_TARGET STREQUAL "windows" AND NOT FLASHTOOL_TARGET STREQUAL "windows-sim")
  return()
endif()

set(FLASHTOOL_PROGRAM_NAME SolvaneFlashUpdate)
file(GLOB program_resources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.rc)

# The resources are linked into the program itself: an archive member that no symbol refers to
# would be left out by the linker.
set(program_sources ${program_resources})
if(FLASHTOOL_TARGET STREQUAL "windows-sim")
  # Sets up the simulated world before WinMain runs; linked directly so its initializer is kept.
  list(APPEND program_sources ${CMAKE_SOURCE_DIR}/platform/sim/sim_program.cpp)
endif()

# WIN32 makes a GUI program (-mwindows): no console window opens beside the sheet.
add_executable(flashtool_program WIN32 ${program_sources})
set_target_properties(flashtool_program PROPERTIES
  OUTPUT_NAME ${FLASHTOOL_PROGRAM_NAME}
  LINKER_LANGUAGE CXX
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(flashtool_program PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/resources)

# WinMain lives in a library and the C runtime's reference to it comes after the libraries on the
# link line, so it is asked for up front.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(FLASHTOOL_ENTRY_SYMBOL _WinMain@16)
else()
  set(FLASHTOOL_ENTRY_SYMBOL WinMain)
endif()

# Linked statically, the program needs no DLL beyond those every Windows has.
set(FLASHTOOL_PROGRAM_LINK_OPTIONS -static -static-libgcc -static-libstdc++ -Wl,-u,${FLASHTOOL_ENTRY_SYMBOL})
target_link_options(flashtool_program PRIVATE ${FLASHTOOL_PROGRAM_LINK_OPTIONS})
target_link_libraries(flashtool_program PRIVATE flashtool_ui flashtool_engine flashtool_device flashtool_image_data
                      comctl32 setupapi)

if(FLASHTOOL_TARGET STREQUAL "windows")
  # The release program goes out stripped: the C runtime's own objects bring debug data along.
  target_link_options(flashtool_program PRIVATE -s)

  # The release program must start on a bare Windows: a GUI program importing Windows' own DLLs only,
  # with its device calls going to Windows itself, its resources in place and no debug data. A
  # failed check leaves no stamp, so it runs again.
  if(CMAKE_OBJDUMP)
    set(FLASHTOOL_OBJDUMP ${CMAKE_OBJDUMP})
  else()
    find_program(FLASHTOOL_OBJDUMP NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-objdump REQUIRED)
  endif()
  set(imports_stamp ${CMAKE_CURRENT_BINARY_DIR}/program_imports.ok)
  add_custom_command(OUTPUT ${imports_stamp}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${FLASHTOOL_OBJDUMP} -DPROGRAM=$<TARGET_FILE:flashtool_program>
            -P ${CMAKE_SOURCE_DIR}/tests/wine/check_imports.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${imports_stamp}
    DEPENDS flashtool_program ${CMAKE_SOURCE_DIR}/tests/wine/check_imports.cmake
    COMMENT "Checking the imports, resources and sections of ${FLASHTOOL_PROGRAM_NAME}.exe"
    VERBATIM)
  add_custom_target(flashtool_program_imports ALL DEPENDS ${imports_stamp})
else()
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/wine ${CMAKE_BINARY_DIR}/tests/wine)
endif()
