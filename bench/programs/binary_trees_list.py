# Allocation and collection with list nodes [item, left, right]: many
# short-lived trees beside one long-lived one.
def make_tree(item, depth):
    if depth == 0:
        return [item, None, None]
    item2 = item + item
    depth = depth - 1
    return [item, make_tree(item2 - 1, depth), make_tree(item2, depth)]


def check_tree(node):
    left = node[1]
    if left is None:
        return node[0]
    return node[0] + check_tree(left) - check_tree(node[2])


def main(min_depth, max_depth):
    stretch_depth = max_depth + 1
    print("stretch tree of depth " + str(stretch_depth) + " check: "
          + str(check_tree(make_tree(0, stretch_depth))))

    long_lived_tree = make_tree(0, max_depth)

    iterations = 1
    for _ in range(max_depth):
        iterations = iterations * 2

    depth = min_depth
    while depth < stretch_depth:
        check = 0
        for i in range(1, iterations + 1):
            check = check + check_tree(make_tree(i, depth)) + check_tree(make_tree(-i, depth))
        print(str(iterations * 2) + " trees of depth " + str(depth) + " check: " + str(check))
        iterations = iterations // 4
        depth = depth + 2

    print("long lived tree of depth " + str(max_depth) + " check: "
          + str(check_tree(long_lived_tree)))


main(4, 13)
