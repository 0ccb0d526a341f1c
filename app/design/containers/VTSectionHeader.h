#pragma once

#include "app/design/controls/VTTextBlock.h"

#include <optional>

// The title and optional subtitle above a group of content; read as one
// heading element.
class VTSectionHeader : public VTTextBlock
{
    Q_OBJECT

public:
    VTSectionHeader(const QString& title, const std::optional<QString>& subtitle, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const std::optional<QString>& subtitle);

    // Title, and the subtitle whenever present (an empty one included).
    static QList<VTTextLine> linesFor(const QString& title, const std::optional<QString>& subtitle);

private:
    QString m_title;
    std::optional<QString> m_subtitle;
};
