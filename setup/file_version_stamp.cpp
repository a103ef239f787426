// The product version that the installer reads from this file (see file_version.h).
#ifndef QUELLOR_PRODUCT_VERSION
#error "QUELLOR_PRODUCT_VERSION must be defined"
#endif

[[gnu::used]] static const char kQuellorFileVersionStamp[] =
    "\\StringFileInfo\\040904E4\\ProductVersion=" QUELLOR_PRODUCT_VERSION;
