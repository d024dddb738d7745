/*
 * Checks the linked message queue on a single thread: nodes are created from a copied record,
 * appended, dequeued from the head and released one by one. A dequeued node belongs to the caller,
 * who releases it, while the list is destroyed separately. A header whose head, tail and count
 * disagree must yield null and stay as it was.
 */
#include <gtest/gtest.h>

#include "core/prefix_tagList.h"

namespace {

MsgData Command(int cmd) {
    MsgData data;
    data.m_nCmd = cmd;
    data.m_pData = &data;
    return data;
}

}  // namespace

TEST(MessageQueue, HandsOutNodesInPostingOrderAndEmptiesCompletely) {
    prefix_tagList* queue = prefix_createList();
    ASSERT_NE(queue, nullptr);
    for (int cmd : {5, 6, 7}) prefix_appendNode(queue, prefix_createNode(Command(cmd)));
    EXPECT_EQ(queue->count, 3);

    for (int expected : {5, 6, 7}) {
        prefix_tagMsgNode* node = prefix_dequeueNode(queue, 1);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(prefix_nodeData(node).m_nCmd, expected);
        prefix_releaseNode(node);
    }
    EXPECT_EQ(queue->count, 0);
    EXPECT_EQ(queue->head, nullptr);
    EXPECT_EQ(queue->tail, nullptr);
    // Dequeuing from an empty queue gives null and does not wait.
    EXPECT_EQ(prefix_dequeueNode(queue, 1), nullptr);
    prefix_destroyList(queue);
}

TEST(MessageQueue, NodeCarriesExactlyTheCopiedRecordAndZeroesTheRest) {
    MsgData data = Command(9);
    prefix_tagMsgNode* node = prefix_createNode(data);
    ASSERT_NE(node, nullptr);
    MsgData copy = prefix_nodeData(node);
    EXPECT_EQ(copy.m_nCmd, 9);
    EXPECT_EQ(copy.m_pData, &data);
    EXPECT_EQ(copy.m_nSpare, 0);
    // The record fills only the front of the payload; the bytes after it must be zero, not
    // leftover memory.
    for (size_t i = sizeof(MsgData); i < kMsgNodePayloadBytes; ++i) EXPECT_EQ(node->payload[i], 0) << i;
    EXPECT_EQ(node->next, nullptr);
    prefix_releaseNode(node);
}

TEST(MessageQueue, RefusesToDequeueFromAnInconsistentHeader) {
    // Lives on the stack, so a refused dequeue must leave it alone.
    prefix_tagMsgNode node{};
    struct Case {
        const char* name;
        prefix_tagList header;
    } cases[] = {
        {"no head", {nullptr, &node, 1}},
        {"no tail", {&node, nullptr, 1}},
        {"count below one", {&node, &node, 0}},
    };
    for (Case& c : cases) {
        // Copied first, because the call gets the header itself and could change it.
        const prefix_tagList before = c.header;
        EXPECT_EQ(prefix_dequeueNode(&c.header, 1), nullptr) << c.name;
        EXPECT_EQ(c.header.head, before.head) << c.name;
        EXPECT_EQ(c.header.tail, before.tail) << c.name;
        EXPECT_EQ(c.header.count, before.count) << c.name;
    }
}
