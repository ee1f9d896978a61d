// What views ask of a source of pictures by address: one load per call, with a
// completion called exactly once, later, on the GUI thread. VQImageStore is the
// real one; tests hand views a fake.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace plimo::app {

// Why a picture could not be had.
struct FetchError {
    enum class Kind {
        connectionFailure,  // the transfer failed; `message` says how
        unknown,            // no usable address, an error answer, or bytes that are no picture
    };
    Kind kind = Kind::unknown;
    std::string message;
};

// A picture, or the error that stands in its place.
struct ImageResult {
    QImage image;
    std::optional<FetchError> error;

    bool ok() const { return !error.has_value(); }
    static ImageResult success(QImage image) { return {std::move(image), std::nullopt}; }
    static ImageResult failure(FetchError error) { return {QImage(), std::move(error)}; }
};

class ImageLoading {
public:
    using Completion = std::function<void(const ImageResult&)>;
    using Progress = std::function<void(float)>;  // the fraction received

    virtual ~ImageLoading() = default;
    // Loads the picture at `url`; `completion` runs once, asynchronously on the GUI
    // thread. `progress`, when given, runs there too.
    virtual void loadImage(const QString& url, Progress progress, Completion completion) = 0;
};

}  // namespace plimo::app
