# Checks a release program file (cmake -DOBJDUMP=... -DPROGRAM=... -P check_imports.cmake): a GUI program
# that imports Windows' own DLLs only, reaches the interfaces through Windows' own device calls, carries
# the page template and the version block, and no debug data.
cmake_minimum_required(VERSION 3.21)
set(windows_dlls kernel32.dll user32.dll comctl32.dll setupapi.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" dll_lines "${dump}")
if(NOT dll_lines)
  message(FATAL_ERROR "${PROGRAM}: no import table found")
endif()
set(foreign "")
foreach(line IN LISTS dll_lines)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST windows_dlls)
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that Windows does not have by itself: ${foreign}")
endif()

if(NOT dump MATCHES "Subsystem[ \t]+0*2[ \t]")
  message(FATAL_ERROR "${PROGRAM} is not a GUI program (subsystem 2)")
endif()

# The device calls come from Windows, not from anything linked in.
foreach(call SetupDiGetClassDevsA SetupDiEnumDeviceInterfaces SetupDiGetDeviceInterfaceDetailA CreateFileA
             DeviceIoControl PropertySheetA)
  if(NOT dump MATCHES "[ \t]${call}\n")
    message(FATAL_ERROR "${PROGRAM} does not import ${call}")
  endif()
endforeach()

# Nothing of the simulated interfaces: neither their calls nor the sim program's set-up.
file(STRINGS ${PROGRAM} sim_traces REGEX "FLASHSIM_|SimCreateFileA|SimDeviceIoControl|SimSetupDi")
if(sim_traces)
  message(FATAL_ERROR "${PROGRAM} carries parts of the simulated interfaces: ${sim_traces}")
endif()

# The page template (type 5, id 101) and the version block (type 16, id 1), each in language 0x0409:
# a type entry, its name table, the id entry, its language table, the language entry.
set(line "[^\n]*\n")
foreach(resource "5;65;page template" "10;1;version block")
  list(GET resource 0 type)
  list(GET resource 1 id)
  list(GET resource 2 what)
  if(NOT dump MATCHES "Entry: ID: 0x0+${type}, ${line}${line}[^\n]*Entry: ID: 0x0+${id}, ${line}${line}[^\n]*Entry: ID: 0x0+409,")
    message(FATAL_ERROR "${PROGRAM} does not carry the ${what}")
  endif()
endforeach()

# Shipped stripped: no debug sections.
execute_process(COMMAND ${OBJDUMP} -h ${PROGRAM} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot list the sections of ${PROGRAM}")
endif()
string(REGEX MATCHALL "[ \t]\.debug[^ \t\n]*" debug_sections "${sections}")
if(debug_sections)
  message(FATAL_ERROR "${PROGRAM} carries debug sections:${debug_sections}")
endif()
