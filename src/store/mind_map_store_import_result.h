#pragma once

namespace quorvix {

// What the import of a store archive brought in.
class MindMapStoreImportResult {
public:
    MindMapStoreImportResult() = default;
    // initMindMaps:styles:images:skipped:, and the entries refused for their names.
    MindMapStoreImportResult(int mindMaps, int styles, int images, int skipped, int refused = 0)
        : m_mindMapsImported(mindMaps), m_customStylesImported(styles), m_customImagesImported(images),
          m_skippedFiles(skipped), m_refusedFiles(refused) {}

    // Map files extracted and registered as maps.
    int mindMapsImported() const { return m_mindMapsImported; }
    // Custom style files extracted and accepted by the style registry.
    int customStylesImported() const { return m_customStylesImported; }
    // Pictures extracted into the local image store.
    int customImagesImported() const { return m_customImagesImported; }
    // Entries of an accepted kind left out because a file of that name exists.
    int skippedFiles() const { return m_skippedFiles; }
    // Entries of an accepted kind left out because their name is not one the
    // store makes (a map or slides name outside the GUID alphabet, a picture
    // not named by the SHA-1 of its bytes, a style name that is no plain file name).
    int refusedFiles() const { return m_refusedFiles; }

private:
    int m_mindMapsImported = 0;
    int m_customStylesImported = 0;
    int m_customImagesImported = 0;
    int m_skippedFiles = 0;
    int m_refusedFiles = 0;
};

} // namespace quorvix
