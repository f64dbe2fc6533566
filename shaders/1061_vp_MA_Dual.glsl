// Animation parts, two layers: the scrolls are added per layer in the fragment stage.
void main()
{
    vec4 position = vec4(vinPosition, 1.0) * Model;
    position.z = 0.1;
    position.w = 1.0;
    gl_Position = position;
    voutTexCoord = vinTexCoord;
}
