/*
 * Keeps the two quit notifications strictly alternating through one shared flag.
 */
#include "app/app_notifications.h"

#include "platform/notification_center.h"

namespace quorvix {

namespace {
bool willTerminatePosted = false;
} // namespace

void postWillTerminateNotification() {
    if (willTerminatePosted)
        return;
    // Set before posting, so an observer that calls this again finds nothing to post.
    willTerminatePosted = true;
    NotificationCenter::defaultCenter().postNotification(WillTerminateNotification);
}

void postQuitCancelledNotification() {
    if (!willTerminatePosted)
        return;
    willTerminatePosted = false;
    NotificationCenter::defaultCenter().postNotification(QuitCancelledNotification);
}

} // namespace quorvix
