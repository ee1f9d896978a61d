// The files of the demo content: one small valid file of every asset type that has
// one (SVG, PDF, EPS, PNG, JPG, GIF, TIFF and the four design-tool bundles).
#pragma once

#include <string>
#include <vector>

namespace plimo::test {

struct DemoFile {
    std::string type;  // the asset type word ("PNG", "SKETCH_SYMBOL", …)
    std::string name;
    std::string bytes;
    std::string dimensions;  // "WxH"
};

const std::vector<DemoFile>& demoFiles();

}  // namespace plimo::test
