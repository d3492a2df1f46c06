// The map's command that links a topic to a contact.
#include "model/diagram_link.h"
#include "model/mind_map.h"

namespace quorvix {

void MindMap::addContactLink(const QString &linkText, const QString &imageKey, qint32 linkType) {
    if (linkText.isEmpty() || (linkType != LinkPhoneContact && linkType != LinkEmailContact))
        return;
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("action_add_contact_link"));
    if (!node)
        return;
    if (linkType == LinkPhoneContact)
        node->linkToPhoneContact(linkText, imageKey);
    else
        node->linkToEmailContact(linkText, imageKey);
}

} // namespace quorvix
