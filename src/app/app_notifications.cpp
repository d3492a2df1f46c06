#include "app/app_notifications.h"

#include "platform/notification_center.h"

namespace quorvix {

void postWillTerminateNotification() {
    static bool posted = false;
    if (posted)
        return;
    posted = true;
    NotificationCenter::defaultCenter().postNotification(WillTerminateNotification);
}

} // namespace quorvix
