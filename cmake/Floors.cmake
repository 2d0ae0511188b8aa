# The floors of the program. Each folder of src/ that is a floor gets an
# include root of its own in the build tree, holding only that folder (as
# <root>/<folder>), and a target that publishes only that root. A target
# therefore reaches the headers of the floors it links and of no other: an
# include that runs upward, to a floor that is not linked, fails to build.
#
#   values    plain values: addresses, MAC, an assignment's request
#   support   log, formatting, text macros, string table
#   platform  the operating-system seam, its per-OS implementation, the library loader
#   net       address rules, probes, host lookup, subnet check, home page, rights text
#   assign    the assignment job, its handle and the table of its outcomes
#   dialog    the dialog's behaviour without a toolkit
#   cli, ui, win32   the front ends

# Gives `target` the include root of src/<folder> and nothing else of src/.
function(addrix_floor target folder)
    set(root ${PROJECT_BINARY_DIR}/floors/${folder})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${folder})
        # A copy would go stale; where no link can be made, say so.
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC RESULT linked)
        if(NOT linked EQUAL 0)
            message(FATAL_ERROR "Cannot link ${root}/${folder} to src/${folder}: ${linked}")
        endif()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
