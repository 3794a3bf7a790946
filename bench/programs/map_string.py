# A map with string keys: insert, look up and remove.
def main(n, rounds):
    keys = []
    for i in range(n):
        keys.append("key" + str(i))

    map = {}
    for i in range(n):
        map[keys[i]] = i

    sum = 0
    for _ in range(rounds):
        for i in range(n):
            sum = sum + map[keys[i]] % 500
    print("sum: " + str(sum))

    for i in range(0, n, 2):
        del map[keys[i]]
    print("left: " + str(len(map)))


main(200000, 20)
