// The screen shown while a library is upgraded or started over, or waits for
// another Plimo process: a spinning ring and one line of text. The work reports no fractions to it. GUI thread only.
#pragma once

#include <QString>

#include "PlimoApp/PUIKit/RootController.hpp"

class QLabel;

namespace plimo::app {

class VQProgressView;

// The shell's busy ring: `side` square, accent on a light track, hidden while stopped.
VQProgressView* makeSpinner(QWidget* parent, int side);

class SessionProgressController : public RootController {
    Q_OBJECT

public:
    explicit SessionProgressController(QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);

private:
    VQProgressView* spinner_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace plimo::app
