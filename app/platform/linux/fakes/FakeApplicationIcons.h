/*
 * Answers icon lookups from two in-memory maps, one keyed by bundle identifier and one by MIME
 * type, so equal texts in the two don't clash.
 */
#pragma once

#include "app/platform/linux/interfaces/ApplicationIconProviding.h"

#include <QHash>

namespace platform {

// Icons set by hand; a null icon for anything not set.
class FakeApplicationIcons final : public ApplicationIconProviding
{
public:
    QIcon icon(const QString& bundleIdentifier) override { return m_icons.value(bundleIdentifier); }
    QIcon contentTypeIcon(const QString& mimeType) override { return m_contentTypeIcons.value(mimeType); }

    void setIcon(const QString& bundleIdentifier, const QIcon& icon)
    {
        // Setting an identifier again replaces its icon; removeIcon() brings back the null one.
        m_icons.insert(bundleIdentifier, icon);
    }
    void removeIcon(const QString& bundleIdentifier) { m_icons.remove(bundleIdentifier); }
    void setContentTypeIcon(const QString& mimeType, const QIcon& icon)
    {
        m_contentTypeIcons.insert(mimeType, icon);
    }

private:
    QHash<QString, QIcon> m_icons;
    QHash<QString, QIcon> m_contentTypeIcons;
};

} // namespace platform
