#include "PlimoApp/Pasteboard/QtDragInfo.hpp"

namespace plimo::app {

std::int64_t QtDragInfo::nextIdentity() {
    static std::int64_t last = 0;  // GUI thread only
    return ++last;
}

}  // namespace plimo::app
