# Run by CPack on the staged files, before it packs them: strips each program as
# Debian's dh_strip does, with the compiler's .comment and the .note section that
# Debian counts as unneeded, which CPack's own stripping leaves in.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "No programs to strip in ${CPACK_TEMPORARY_DIRECTORY}/usr/bin")
endif()
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_KELVRA_STRIP}" --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Cannot strip ${program}")
  endif()
endforeach()
