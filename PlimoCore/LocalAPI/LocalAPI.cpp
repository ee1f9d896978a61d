#include "PlimoCore/LocalAPI/LocalAPI.hpp"

namespace plimo {

LocalAPI& LocalAPI::shared() {
    static LocalAPI api;
    return api;
}

void LocalAPI::start() { running_.store(true); }

void LocalAPI::stop() { running_.store(false); }

}  // namespace plimo
