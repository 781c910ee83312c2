# The product version: the release number and the build date.
set(BROVANA_VERSION "1.1.0+20261203")
