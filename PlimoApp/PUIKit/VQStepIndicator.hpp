// A row of round dots showing progress through a fixed number of steps, optionally
// joined by short lines. Dots up to the current step are active, later ones
// inactive (outlines of width dotStroke when it is above 0); the current dot may
// be enlarged. One step shows one centred dot, none shows nothing; a current step
// outside the steps leaves the dots as they were. Changing a layout property lays
// the dots out again; resizing alone does not. GUI thread only.
#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <vector>

namespace plimo::app {

class VQStepIndicator : public QWidget {
    Q_OBJECT

public:
    // The look of one dot after the last layout and update.
    struct Dot {
        QRectF frame;  // before scaling
        QColor fill;   // invalid: no fill
        QColor outline;
        double scale = 1;
    };
    struct Connector {
        QPointF from;
        QPointF to;
        QColor color;
        bool visible = true;
    };

    explicit VQStepIndicator(QWidget* parent = nullptr);

    int numberOfSteps() const { return numberOfSteps_; }
    void setNumberOfSteps(int steps);
    int currentStep() const { return currentStep_; }
    void setCurrentStep(int step);
    double dotStroke() const { return dotStroke_; }
    void setDotStroke(double stroke);
    double currentDotScale() const { return currentDotScale_; }
    void setCurrentDotScale(double scale);
    double dotSize() const { return dotSize_; }
    void setDotSize(double size);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);
    bool showConnectors() const { return showConnectors_; }
    void setShowConnectors(bool show);
    QColor activeColor() const { return activeColor_; }
    void setActiveColor(const QColor& color) { activeColor_ = color; }
    QColor inactiveColor() const { return inactiveColor_; }
    void setInactiveColor(const QColor& color) { inactiveColor_ = color; }

    // Rebuilds the dots and connectors from the current size and properties.
    void layoutDots();
    const std::vector<Dot>& dots() const { return dots_; }
    const std::vector<Connector>& connectors() const { return connectors_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateDots(int previousStep);

    int numberOfSteps_ = 3;
    int currentStep_ = 0;
    double dotStroke_ = 0;
    double currentDotScale_ = 0;
    double dotSize_ = 8;
    double lineWidth_ = 2;
    QColor inactiveColor_ = QColor::fromRgbF(0, 0, 0, 0.4f);
    bool showConnectors_ = false;
    QColor activeColor_ = QColor::fromRgbF(0, 0, 0, 0.6f);
    std::vector<Dot> dots_;
    std::vector<Connector> connectors_;
};

}  // namespace plimo::app
