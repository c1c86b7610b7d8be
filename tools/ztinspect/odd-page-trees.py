#!/usr/bin/env python3
# Writes small PDFs with unusual page trees, page boxes, rotations and damaged
# cross-reference data into a folder (default /tmp/odd), for compare-corpus.sh:
#   tools/ztinspect/odd-page-trees.py /tmp/odd && tools/ztinspect/compare-corpus.sh BEFORE AFTER /tmp/odd
import os, sys
out = sys.argv[1] if len(sys.argv) > 1 else '/tmp/odd'
os.makedirs(out, exist_ok=True)

def write(name, objects, root=1, broken_xref=False):
    # objects: dict num -> body string (without 'obj'/'endobj')
    data = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
    offsets = {}
    for n in sorted(objects):
        offsets[n] = len(data)
        data += f'{n} 0 obj\n{objects[n]}\nendobj\n'.encode('latin-1')
    xref = len(data)
    size = max(objects) + 1
    data += f'xref\n0 {size}\n'.encode()
    data += b'0000000000 65535 f \n'
    for n in range(1, size):
        if n in offsets:
            off = offsets[n] + (7 if broken_xref and n % 2 == 0 else 0)
            data += f'{off:010d} 00000 n \n'.encode()
        else:
            data += b'0000000000 65535 f \n'
    data += f'trailer\n<< /Size {size} /Root {root} 0 R >>\nstartxref\n{xref}\n%%EOF\n'.encode()
    open(os.path.join(out, name), 'wb').write(data)

CONTENT = '<< /Length 0 >>\nstream\n\nendstream'

def flat(name, page_extras, pages_extra='', **kw):
    # One Pages node, one page per entry of page_extras.
    objs = {1: '<< /Type /Catalog /Pages 2 0 R >>', 3: CONTENT}
    kids = []
    n = 10
    for extra in page_extras:
        objs[n] = f'<< /Type /Page /Parent 2 0 R /Contents 3 0 R {extra} >>'
        kids.append(f'{n} 0 R')
        n += 1
    objs[2] = f'<< /Type /Pages /Kids [{" ".join(kids)}] /Count {len(kids)} {pages_extra} >>'
    return objs

A4 = '/MediaBox [0 0 595.276 841.89]'
boxes = [A4, '/MediaBox [0 0 612 792] /CropBox [10 10 600 780]', '/MediaBox [0 0 612 792] /CropBox [-50 -50 300 900]',
         '/MediaBox [0 0 612 792] /CropBox [700 700 800 800]', '/MediaBox [0 0 612 792] /CropBox [0 0 0 0]',
         '/MediaBox [612 792 0 0]', '/MediaBox [0 0 612 792] /CropBox [612 792 100 100]', '/MediaBox [0 0 0.5 0.5]',
         '/MediaBox [0 0 1.5 700]', '/MediaBox [0 0 612]', '/MediaBox [0 0 612 792 5]', '/MediaBox [0 0 612 4 0 R]',
         '/MediaBox 4 0 R', '/MediaBox 5 0 R', '/MediaBox null', '', '/MediaBox [-1e9 0 1e9 792]',
         '/MediaBox [0.1 0.2 300.33 400.77] /CropBox [0.15 0.25 300.3 400.7]', '/MediaBox [0 0 612 792] /CropBox null',
         '/MediaBox [0 0 612 792] /CropBox 6 0 R', '/MediaBox /Letter', '/MediaBox [0 0 612 792] /CropBox [1 1 2.5 2.5]',
         '/MediaBox [0 0 14400 14400]', '/MediaBox [0 0 1e30 792]', '/MediaBox [0 0 612 -792]',
         '/MediaBox [0 0 612.0000001 792.00000049]', '/MediaBox [ 0 0 3.4028236e38 10 ]']
objs = flat('boxes.pdf', boxes)
objs[4] = '[0 0 400 500]'
objs[5] = '7 0 R'
objs[7] = '[0 0 300 300]'
objs[6] = '[5 5 200 200]'
write('boxes.pdf', objs)

rotations = ['/Rotate 90', '/Rotate -90', '/Rotate 270', '/Rotate 450', '/Rotate 45', '/Rotate 135', '/Rotate 90.0',
             '/Rotate /R', '/Rotate 180', '/Rotate -720', '/Rotate 4 0 R', '/Rotate null', '/Rotate 3000000000', '/Rotate 89',
             '/Rotate 30.5', '/Rotate -45', '']
objs = flat('rotations.pdf', [A4 + ' ' + r for r in rotations])
objs[4] = '270'
write('rotations.pdf', objs)

objs = flat('inherit.pdf', ['', '/Rotate 0', '/MediaBox [0 0 300 400]', '/CropBox [0 0 100 100]', '/UserUnit 2',
                            '/UserUnit 0.5 /MediaBox [0 0 200 200]', '/Rotate null'],
            pages_extra='/MediaBox [0 0 500 700] /Rotate 90 /CropBox [10 10 490 690]')
write('inherit.pdf', objs)
objs = flat('inherit_userunit.pdf', ['', '/MediaBox [0 0 300 400]'], pages_extra='/MediaBox [0 0 500 700] /UserUnit 3')
write('inherit_userunit.pdf', objs)

# Two levels, with attributes on the middle node.
def tree(name, mid_extra='', leaf_extra='', counts=None, root_count=None, mid_type='/Type /Pages', leaf_type='/Type /Page',
         direct=False, shared=False):
    objs = {1: '<< /Type /Catalog /Pages 2 0 R >>', 3: CONTENT}
    mids = []
    n = 20
    total = 0
    for m in range(3):
        mid = 10 + m
        kids = []
        for p in range(2 + m):
            objs[n] = f'<< {leaf_type} /Parent {mid} 0 R /Contents 3 0 R /MediaBox [0 0 {300 + 10 * n} 400] {leaf_extra} >>'
            kids.append(f'{n} 0 R')
            n += 1
        if shared and m == 2:
            kids.append('20 0 R')
        c = len(kids) if counts is None else counts[m]
        total += len(kids)
        objs[mid] = f'<< {mid_type} /Parent 2 0 R /Kids [{" ".join(kids)}] /Count {c} {mid_extra} >>'
        mids.append(f'{mid} 0 R')
    if direct:
        mids.append('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>')
        total += 1
    rc = total if root_count is None else root_count
    objs[2] = f'<< /Type /Pages /Kids [{" ".join(mids)}] /Count {rc} >>'
    write(name, objs)

tree('tree_regular.pdf', mid_extra='/Rotate 180')
tree('tree_badcount.pdf', counts=[2, 2, 4])
tree('tree_badcount2.pdf', counts=[3, 2, 4])
tree('tree_rootcount.pdf', root_count=5)
tree('tree_rootcount_big.pdf', root_count=12)
tree('tree_notype_mid.pdf', mid_type='')
tree('tree_notype_leaf.pdf', leaf_type='')
tree('tree_direct_kid.pdf', direct=True)
tree('tree_shared_kid.pdf', shared=True)
tree('tree_leaf_kids.pdf', leaf_extra='/Kids []')
tree('tree_broken_xref.pdf')
objs = flat('x', [A4, A4, A4])
write('broken_xref.pdf', objs, broken_xref=True)
# A page tree with a cycle: the middle node lists the root among its kids.
objs = {1: '<< /Type /Catalog /Pages 2 0 R >>', 2: '<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>',
        10: '<< /Type /Page /Parent 2 0 R ' + A4 + ' >>', 11: '<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>'}
write('tree_cycle.pdf', objs)
# Parent pointing elsewhere than the node that lists the page.
objs = flat('x', ['', ''], pages_extra='/MediaBox [0 0 500 700]')
objs[10] = '<< /Type /Page /Parent 30 0 R /Contents 3 0 R >>'
objs[30] = '<< /Type /Pages /MediaBox [0 0 111 222] /Rotate 90 /Kids [] /Count 0 >>'
write('parent_elsewhere.pdf', objs)
objs = flat('x', ['', ''], pages_extra='/MediaBox [0 0 500 700]')
objs[10] = '<< /Type /Page /Parent 10 0 R /Contents 3 0 R >>'
write('parent_self.pdf', objs)
objs = flat('x', ['', ''], pages_extra='/MediaBox [0 0 500 700]')
objs[10] = '<< /Type /Page /Parent 40 0 R /Contents 3 0 R >>'
write('parent_missing.pdf', objs)
