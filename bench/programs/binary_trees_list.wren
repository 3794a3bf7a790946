// Allocation and collection with list nodes [item, left, right]: many
// short-lived trees beside one long-lived one.
class BinaryTreesList {
  static makeTree(item, depth) {
    if (depth == 0) {
      return [item, null, null]
    }
    var item2 = item + item
    depth = depth - 1
    return [item, makeTree(item2 - 1, depth), makeTree(item2, depth)]
  }

  static checkTree(node) {
    var left = node[1]
    if (left == null) {
      return node[0]
    }
    return node[0] + checkTree(left) - checkTree(node[2])
  }

  static main(minDepth, maxDepth) {
    var stretchDepth = maxDepth + 1
    System.print("stretch tree of depth %(stretchDepth) check: %(checkTree(makeTree(0, stretchDepth)))")

    var longLivedTree = makeTree(0, maxDepth)

    var iterations = 1
    for (d in 0...maxDepth) {
      iterations = iterations * 2
    }

    var depth = minDepth
    while (depth < stretchDepth) {
      var check = 0
      for (i in 1..iterations) {
        check = check + checkTree(makeTree(i, depth)) + checkTree(makeTree(-i, depth))
      }
      System.print("%(iterations * 2) trees of depth %(depth) check: %(check)")
      iterations = (iterations / 4).floor
      depth = depth + 2
    }

    System.print("long lived tree of depth %(maxDepth) check: %(checkTree(longLivedTree))")
  }
}

BinaryTreesList.main(4, 13)
