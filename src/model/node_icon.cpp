#include "model/node_icon.h"

namespace quorvix {

NodeIcon::NodeIcon(const QString &imageName) : m_imageName(imageName) {}

void NodeIcon::setImageName(const QString &name) {
    if (name == m_imageName)
        return;
    m_imageName = name;
    updateImage();
}

CustomIcon::CustomIcon(MindMapNode *node, const QString &imageName) : NodeIcon(imageName), m_node(node) {}

QString CustomIcon::imageHash() const {
    return m_imageName.size() > 1 ? m_imageName.mid(1) : m_imageName;
}

bool CustomIcon::isCustomIconImageName(const QString &name) {
    return name.size() >= 2 && name.startsWith(CustomIconNamePrefix);
}

} // namespace quorvix
