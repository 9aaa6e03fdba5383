/*
 * Builds the download pool on the first call and shares it afterwards.
 */
#include "download/TransferPool.h"

#include "foundation/LumConstants.h"

namespace lumora {

platform::ThreadPool& TransferPool() {
    static platform::ThreadPool pool(LumConstants::DOWNLOAD_MAX_FILE_ONE_TIME);
    return pool;
}

}  // namespace lumora
