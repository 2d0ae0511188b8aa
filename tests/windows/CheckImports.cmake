# Fails when a program imports a library outside the known DLLs, which the
# loader always takes from the system folder. Any other library an elevated
# program imports would be looked up first beside the program, where a
# standard user may have put one of that name (a zip unpacked into a folder
# of theirs). Such libraries are loaded at run time from the system folder.
#   cmake -DOBJDUMP=... -DPROGRAMS="a.exe;b.exe" -P CheckImports.cmake
#
# comctl32.dll is no known DLL; the dialog's manifest names Common Controls 6
# as a side-by-side dependency, and the loader takes that from the system's
# side-by-side store, not from the program's folder.
cmake_minimum_required(VERSION 3.25)

set(known_dlls advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
    shell32.dll user32.dll ws2_32.dll)

set(failures "")
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot read the headers of ${program}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${headers}")
    if(NOT lines)
        message(FATAL_ERROR "${program} lists no imported library: not the output of objdump -p")
    endif()
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "DLL Name: *" "" library "${line}")
        string(STRIP "${library}" library)
        string(TOLOWER "${library}" library)
        if(NOT library IN_LIST known_dlls)
            list(APPEND failures "${program} imports ${library}")
        endif()
        message(STATUS "${program}: ${library}")
    endforeach()
endforeach()
if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "libraries outside the known DLLs:\n${text}")
endif()
