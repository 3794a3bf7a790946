# A list filled by append in a counted loop, then summed by a foreach into a
# float: the cost of a native method call, of growth and of the iteration.
def fill(n):
    items = []
    for i in range(n):
        items.append(i % 1000)
    return items


def main(rounds, n):
    total = 0
    for r in range(rounds):
        items = fill(n)
        s = 0.0
        for x in items:
            s = s + x
        total = (total + int(s)) % 1000003
    print("sum: " + str(total))


main(10, 1000000)
