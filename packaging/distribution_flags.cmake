# The distribution's hardening of the program (dpkg-buildflags: fortify, stack
# protector, format checks, relro and bindnow), taken by every optimised build
# on a Debian system, so the program that is tested is the one that is
# packaged. Its optimisation and debug flags are left to the build type, and no
# warning becomes an error unless KAVRUN_WERROR asks (format-security excepted,
# as in every Debian package). A sanitizer or fuzz build, or a Debug one
# (fortify needs optimisation), goes without.
find_program(KAVRUN_DPKG_BUILDFLAGS dpkg-buildflags)
set(kavrun_flags_default OFF)
if(KAVRUN_DPKG_BUILDFLAGS AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT KAVRUN_SANITIZE AND NOT KAVRUN_FUZZ)
    set(kavrun_flags_default ON)
endif()
option(KAVRUN_DISTRIBUTION_FLAGS
       "Build with the distribution's hardening flags from dpkg-buildflags" ${kavrun_flags_default})

if(KAVRUN_DISTRIBUTION_FLAGS)
    if(NOT KAVRUN_DPKG_BUILDFLAGS)
        message(FATAL_ERROR "KAVRUN_DISTRIBUTION_FLAGS needs dpkg-buildflags (dpkg-dev)")
    endif()
    # A packager's own choice stands; otherwise all of the hardening, bindnow
    # included (Debian's default leaves it out).
    if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
        set(kavrun_maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
    else()
        set(kavrun_maint_options "hardening=+all")
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${kavrun_maint_options}"
                    ${KAVRUN_DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE kavrun_flags
            OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE kavrun_flags_failed)
        if(kavrun_flags_failed)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
        endif()
        separate_arguments(kavrun_flags UNIX_COMMAND "${kavrun_flags}")
        list(FILTER kavrun_flags EXCLUDE REGEX "^-(O|g)|^-f(file|debug|macro)-prefix-map=")
        if(kind STREQUAL "LDFLAGS")
            add_link_options(${kavrun_flags})
        else()
            add_compile_options(${kavrun_flags})
        endif()
        string(JOIN " " kavrun_shown ${kavrun_flags})
        message(STATUS "Distribution ${kind}: ${kavrun_shown}")
    endforeach()
endif()
