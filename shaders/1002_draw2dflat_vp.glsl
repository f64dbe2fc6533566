// 2D flat: positions already in clip space, one colour a vertex.
void main()
{
    gl_Position = vec4(vinPosition, 1.0);
    voutColor = vinColor;
}
