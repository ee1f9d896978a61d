// The page of one section of a kit, in its first form: a content page titled with
// the section's name (followed while shown). Its grid of items comes with the
// section page's own work. GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/PUIKit/PageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"

namespace plimo {
class Section;
}

namespace plimo::app {

// The description of a section page: the section it shows (held weakly).
class KitSectionDescription : public PageDescription {
public:
    static inline const ReuseIdentifier kReuse{QStringLiteral("KitSectionController")};

    static std::shared_ptr<KitSectionDescription> make(const std::shared_ptr<Section>& section);
    std::shared_ptr<Section> section() const { return section_.lock(); }

private:
    explicit KitSectionDescription(const std::shared_ptr<Section>& section);
    std::weak_ptr<Section> section_;
};

class KitSectionController : public ContentPage {
    Q_OBJECT

public:
    explicit KitSectionController(QWidget* parent = nullptr);

    void restoreState() override;
    void reloadData() override;
};

}  // namespace plimo::app
