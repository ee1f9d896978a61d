// Screen cases of the design-tool plug-in's alerts that stand without a document
// window: a push stopped by its document closing, before and after it went to Plimo.
#include <QMessageBox>

#include "SKPlimoPlugin/Toolbar/SKPToolbarController.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

std::unique_ptr<QWidget> pushStopped(bool sent) {
    QMessageBox* alert = skp::makePushStoppedAlert("Product Card", sent);
    alert->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<QWidget>(alert);
}

const ScreenCaseRegistrar registrar({
    {QStringLiteral("sketch-plugin"), QStringLiteral("push-stopped-before-sending"), QSize(420, 200),
     [] { return pushStopped(false); }},
    {QStringLiteral("sketch-plugin"), QStringLiteral("push-stopped-after-sending"), QSize(420, 200),
     [] { return pushStopped(true); }},
});

}  // namespace
}  // namespace plimo::app::screens
