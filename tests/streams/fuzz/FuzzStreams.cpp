// libFuzzer target for every reader of outside bytes in streams/: the bare object
// stream walk, the resource wrapper, the tree block, the font file and the picture
// list. Failures must be StreamError/QvError; anything else (a crash, a read past the
// buffer, a leak, a hang) is what the fuzzer looks for. A tree block that loads must
// also survive a write and a second read unchanged.

#include "streams/FontStream.h"
#include "streams/GroupTree.h"
#include "streams/ObjectStream.h"
#include "streams/PictureList.h"
#include "streams/ResourceWrapper.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void walk(QByteArrayView data)
{
    ObjectReader r(data);
    r.readSignature();
    r.readObjectHeader();
    QByteArray name;
    while (r.readPropertyName(name)) {
        if (r.peekKind() == ValueKind::Binary)
            (void)r.readBinary();
        else
            r.skipValue();
    }
    r.skipChildren();
    if (r.position() > data.size())
        std::abort();
}

void selectStoredPosition(GroupTree &tree)
{
    tree.setSelectedGroup(tree.groupAtTag());
}

void treeRoundTrip(QByteArrayView data)
{
    GroupTree tree;
    const qsizetype used = tree.LoadGroupTree(data);
    if (used <= 0 || used > data.size())
        std::abort();
    if (tree.selectedGroup() != nullptr)
        std::abort();
    const int count = tree.groupCount();
    selectStoredPosition(tree);
    (void)tree.SelectedGroupIds(true);
    (void)GroupTree::SubtreeIds(tree.selectedGroup());
    (void)tree.HighestGroupId();
    const QByteArray first = tree.SaveGroupTree();

    GroupTree again;
    if (again.LoadGroupTree(first) != first.size() || again.groupCount() != count)
        std::abort();
    selectStoredPosition(again);
    if (again.SaveGroupTree() != first) {
        std::fprintf(stderr, "tree block changed on its way through load and save\n");
        std::abort();
    }
}

template <typename F>
void guarded(F &&f)
{
    try {
        f();
    } catch (const QvError &) {
        // refused with a message: the expected outcome for bad input
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArrayView data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    guarded([&] { walk(data); });
    guarded([&] {
        const ResourceWrapper::Header h = ResourceWrapper::read(data);
        if (h.streamOffset > data.size())
            std::abort();
        walk(data.sliced(h.streamOffset));
    });
    guarded([&] { treeRoundTrip(data); });
    guarded([&] { (void)FontStream::readFontFileBytes(data, FontSpec()); });
    guarded([&] { (void)PictureList::fromBytes(data); });
    return 0;
}
