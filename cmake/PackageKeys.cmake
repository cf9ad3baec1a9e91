# The package signature's keys (VELKARION_PACKAGE_KEYS): checked before anything else is
# configured, so that a build without a key stops at once with a clear message.
set(velk_package_keys "")
foreach(key IN LISTS VELKARION_PACKAGE_KEYS)
  string(STRIP "${key}" key)
  if(key STREQUAL "")
    continue()
  endif()
  if(NOT key MATCHES "^04[0-9a-fA-F]+$")
    message(FATAL_ERROR "VELKARION_PACKAGE_KEYS: '${key}' is no public key: each key is the ECDSA P-256 point "
      "04 || X || Y in 130 hex digits (tools/package-sign prints it with --public KEY.pem)")
  endif()
  string(LENGTH "${key}" digits)
  if(NOT digits EQUAL 130)
    message(FATAL_ERROR "VELKARION_PACKAGE_KEYS: '${key}' has ${digits} hex digits, not 130 (04 || X || Y of a P-256 point)")
  endif()
  string(TOLOWER "${key}" key)
  list(APPEND velk_package_keys "${key}")
endforeach()
# Joined with "," for the compiler definition, where ";" would split the list.
list(JOIN velk_package_keys "," velk_package_keys_text)

if(VELKARION_UNSIGNED_PACKAGES)
  message(WARNING "VELKARION_UNSIGNED_PACKAGES is ON: this installer installs packages without checking their "
    "signature. Never ship it.")
elseif(NOT velk_package_keys AND WIN32)
  # The windows configuration builds the product exe; natively only package-check sees the
  # keys, and it also takes a key file (--key).
  message(FATAL_ERROR "VELKARION_PACKAGE_KEYS is not set: the installer would trust no package. Give the "
    "publisher's public key (-DVELKARION_PACKAGE_KEYS=04..., see README, Tools: signing a release), or, for a "
    "development build that installs unsigned packages, -DVELKARION_UNSIGNED_PACKAGES=ON.")
endif()
if(WIN32 AND velk_package_keys AND NOT VELKARION_TEST_SIGNING_KEY AND NOT VELKARION_UNSIGNED_PACKAGES)
  message(STATUS "No VELKARION_TEST_SIGNING_KEY: the tests that serve packages serve them unsigned, and the "
    "installer refuses them (scripts/test-key.sh makes a test key pair)")
endif()
