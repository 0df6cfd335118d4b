/*
 * Maps the link's icon kinds onto the platform's message-box icons and queues the box with the
 * application name as its caption. The semaphore timeout reuses the shared text with the error
 * icon.
 */
#include "app/link/linkmessages.h"

#include "app/link/linktexts.h"

#include "platform/message_box.h"

#include <QCoreApplication>

void PostLinkMessage(const std::string& text, LinkIcon icon)
{
    platform::MsgIcon boxIcon = platform::MsgIcon::None;
    if (icon == LinkIcon::Error)
        boxIcon = platform::MsgIcon::Error;
    else if (icon == LinkIcon::Warning)
        boxIcon = platform::MsgIcon::Warning;
    platform::postMessageBox(QCoreApplication::applicationName(), QString::fromStdString(text), boxIcon);
}

void PostSemaphoreTimeout()
{
    PostLinkMessage(LinkTexts::SemaphoreTimeout.toStdString(), LinkIcon::Error);
}
