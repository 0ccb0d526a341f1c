#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/model/ActivitySegment.h"
#include "app/model/BrowserEnums.h"

#include <QString>
#include <optional>

class ApplicationIconCache;

// The small icon beside the name of an activity: the application's own
// icon, a globe tile for a website, the PDF document icon for a local PDF,
// or a neutral symbol when no icon can be had. What it shows follows from
// its fields and the icon cache; it keeps no state.
class ActivityIconView : public VTWidget
{
    Q_OBJECT

public:
    // What the view shows, in the order of its choice.
    enum class Image {
        globeTile,
        pdfIcon,
        applicationIcon,
        // "gearshape.2": system activity without an icon.
        systemSymbol,
        // "app.dashed": any other activity without an icon.
        applicationSymbol,
    };

    // `cache` null: the shared cache.
    ActivityIconView(ActivitySourceType source, const QString& bundleIdentifier,
        const std::optional<QString>& hostname, const QString& applicationName, int size,
        QWidget* parent = nullptr, ApplicationIconCache* cache = nullptr);
    // For a stored segment (the session review's rows): its source, the
    // browser's identifier where it keeps one, else the application's.
    ActivityIconView(const ActivitySegmentFields& segment, int size, QWidget* parent = nullptr,
        ApplicationIconCache* cache = nullptr);
    ActivityIconView(const ActivitySegment& segment, int size, QWidget* parent = nullptr,
        ApplicationIconCache* cache = nullptr)
        : ActivityIconView(segment.fields(), size, parent, cache)
    { }

    ActivitySourceType source() const { return m_source; }
    const QString& bundleIdentifier() const { return m_bundleIdentifier; }
    const std::optional<QString>& hostname() const { return m_hostname; }
    const QString& applicationName() const { return m_applicationName; }
    int iconSize() const { return m_size; }

    // Asks the cache, as painting does.
    Image shownImage() const;

    static QString accessibilityLabel(
        ActivitySourceType source, const std::optional<QString>& hostname, const QString& applicationName);
    // The symbol for an activity without an icon.
    static QString fallbackSymbol(ActivitySourceType source);
    // The blue of the globe tile: a fixed blue of its own, not the palette's.
    static QColor websiteBlue(VTColorScheme scheme);
    // Symbols keep their natural size at the widget's font, but the globe's
    // tile (symbol plus padding of 0.16 × size each side) must fit the frame.
    static int symbolTextSize(Image image, int frameSize, int fontPixelSize);

    QSize sizeHint() const override { return {m_size, m_size}; }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Graphic; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ApplicationIconCache& cache() const;

    ActivitySourceType m_source;
    QString m_bundleIdentifier;
    std::optional<QString> m_hostname;
    QString m_applicationName;
    int m_size;
    ApplicationIconCache* m_cache;
};
