# The product version, the one place to change it: the release number, "+" and the build date.
set(BROVANA_VERSION "1.1.0+20261203")
# The release number alone, for CMake's project version.
string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" BROVANA_VERSION_NUMBER "${BROVANA_VERSION}")
