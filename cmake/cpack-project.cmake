# Read by cpack before it makes a package. Its archives take their times from
# SOURCE_DATE_EPOCH: the build's one time, unless whoever runs cpack sets one of their own.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SDVIGUSHA_SOURCE_DATE_EPOCH}")
endif()
