// Qt's test macros reporting to GoogleTest. QVERIFY and QCOMPARE (and the
// QTRY_ forms built on them) report a failure to QtTest's own log, which a
// GoogleTest program never reads: a failed check returned from the test
// quietly and the test passed. Here they fail the GoogleTest test instead,
// still leaving the function as Qt's do. Include this before using them;
// a later <QTest> changes nothing.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#undef QVERIFY
#define QVERIFY(statement) ASSERT_TRUE(static_cast<bool>(statement)) << #statement
#undef QVERIFY2
#define QVERIFY2(statement, description) ASSERT_TRUE(static_cast<bool>(statement)) << (description)
#undef QCOMPARE
#define QCOMPARE(actual, expected) ASSERT_EQ(actual, expected)
#undef QFAIL
#define QFAIL(message) FAIL() << (message)
