# A map with integer keys: insert, look up and remove. The keys are spread
# out so that every language keeps them in a hash table, not in an array.
def main(n):
    map = {}
    for i in range(1, n + 1):
        map[i * 16 + 7] = i

    sum = 0
    for _ in range(2):
        for i in range(1, n + 1):
            sum = sum + map[i * 16 + 7] % 500
    print("sum: " + str(sum))

    for i in range(1, n + 1, 2):
        del map[i * 16 + 7]
    print("left: " + str(len(map)))


main(2400000)
