/*
 * Aims the package download at the build-configured DOWNLOAD_URL.
 */
#include "installer/net/download.h"

#include "installer/base/config/product.h"

std::string download_package(const ProgressFn& progress, BodyWatcher* watcher) {
    return download_package_from(DOWNLOAD_URL, progress, watcher);
}
